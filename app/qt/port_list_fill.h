// Filling the port list: the present serial ports, or the single entry "USB".
#pragma once

#include <QComboBox>

namespace norvane {

// Replaces the entries of the last filling (`totalComPort` of them) with the present serial
// ports, in the port list's order; selects none.
void EnumComPort(QComboBox& portList, int& totalComPort);

// Replaces the entries of the last filling with "USB" and selects it.
void EnumUSBPort(QComboBox& portList, int& totalComPort);

}  // namespace norvane
