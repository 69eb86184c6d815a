// Action flags from the keys and buttons, and the input task.
#ifndef CORVANE_INPUT_TASK_H
#define CORVANE_INPUT_TASK_H

class XML_ElementParser;

// The "keyboard" element for the configuration tree.
XML_ElementParser* get_keyboard_parser();

#endif
