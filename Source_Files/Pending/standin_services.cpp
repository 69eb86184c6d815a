// The observer shared by the stand-ins of calls that only tell.
#include "standin_hooks.h"

void (*standin_service_called)(const char*, int32, int32) = nullptr;
