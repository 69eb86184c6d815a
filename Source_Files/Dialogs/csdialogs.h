// Dialog items addressed by identifier, in the manner of the classic
// dialog-item calls.
//
// The classic helpers take a missing dialog, a missing item or an item of
// the wrong kind for a programming error and stop at an assert. The QQ_
// helpers stop only for a missing dialog; otherwise an item that is missing
// or of another kind is left alone and reads as 0, false or "".
#ifndef CORVANE_CSDIALOGS_H
#define CORVANE_CSDIALOGS_H

#include <string>
#include <vector>

#include "cstypes.h"

class dialog;

// Enable codes: -1 leaves the item as it is, 1 enables it, anything else
// disables it.
enum { CONTROL_ENABLE_UNCHANGED = -1, CONTROL_ACTIVE = 1, CONTROL_INACTIVE = 0 };

void modify_control_enabled(dialog* inDialog, int16 inWhichItem, int16 inChangeEnable);
// Value 1 is the first label; -1 leaves the selection.
void modify_selection_control(dialog* inDialog, int16 inWhichItem, int16 inChangeEnable, int16 inChangeValue);
// Value 0 off, 1 on; -1 leaves the toggle.
void modify_boolean_control(dialog* inDialog, int16 inWhichItem, int16 inChangeEnable, int16 inChangeValue);
// 1 for the first label; 0 for a selector without labels.
int16 get_selection_control_value(dialog* inDialog, int16 inWhichItem);
bool get_boolean_control_value(dialog* inDialog, int16 inWhichItem);
void copy_pstring_to_text_field(dialog* inDialog, int16 inWhichItem, const unsigned char* inString);
void copy_pstring_to_static_text(dialog* inDialog, int16 inWhichItem, const unsigned char* inString);
// outString holds 256 bytes; the text is cut to 255 characters.
void copy_pstring_from_text_field(dialog* inDialog, int16 inWhichItem, unsigned char* outString);
void insert_number_into_text_item(dialog* inDialog, int16 inWhichItem, long inNumber);
long extract_number_from_text_item(dialog* inDialog, int16 inWhichItem);

// Items by the low 16 bits of inWhichItem; selections count from 0.
void QQ_set_control_activity(dialog* inDialog, int inWhichItem, bool inActive);
void QQ_disable_control(dialog* inDialog, int inWhichItem);
void QQ_enable_control(dialog* inDialog, int inWhichItem);
void QQ_set_boolean_control_value(dialog* inDialog, int inWhichItem, bool inValue);
bool QQ_get_boolean_control_value(dialog* inDialog, int inWhichItem);
// A selector's selection (65535 without labels), a pop-up's (-1 for none), else 0.
int QQ_get_selector_control_value(dialog* inDialog, int inWhichItem);
// A pop-up given no valid label index shows no selection.
void QQ_set_selector_control_value(dialog* inDialog, int inWhichItem, int inValue);
void QQ_insert_number_into_text_control(dialog* inDialog, int inWhichItem, long inNumber);
long QQ_extract_number_from_text_control(dialog* inDialog, int inWhichItem);
void QQ_copy_string_to_text_control(dialog* inDialog, int inWhichItem, const std::string& inString);
std::string QQ_copy_string_from_text_control(dialog* inDialog, int inWhichItem);
// A pop-up's labels; its selection and shown text stay until it is next set.
void QQ_set_selector_control_labels(dialog* inDialog, int inWhichItem, std::vector<std::string> inLabels);
void QQ_set_selector_control_labels_from_stringset(dialog* inDialog, int inWhichItem, int inStringSet);

// No checks: an item that is not there, or no dialog, is left alone.
void disable_dialog_item(dialog* inDialog, int16 inWhichItem);
void enable_dialog_item(dialog* inDialog, int16 inWhichItem);
bool dialog_item_exists(dialog* inDialog, int16 inWhichItem);

#endif
