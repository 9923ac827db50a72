// The search for the PLC's USB device over the device installation functions (SetupAPI): the
// present interfaces of the USB device interface class, the first whose path holds the match
// text and that opens.
#pragma once

#include <windows.h>
#include <setupapi.h>

namespace norvane {

// {A5DCBF10-6530-11D2-901F-00C04FB951ED}: the interface class of every attached USB device.
extern const GUID kUsbDeviceInterfaceClass;

// Finds the device, appends a backslash and `pipeName` to its interface path and opens that.
// Returns the open handle, or INVALID_HANDLE_VALUE.
HANDLE OpenMyDevPipe(const char* pipeName);

// 1 when a matching device was found and could be opened, its interface path in `devicePath`
// (a buffer of kInterfacePathBufferSize bytes); 0 otherwise. The handle that proved the device
// can be opened is closed again.
int GetUsbDeviceFileName(const GUID* interfaceClass, char* devicePath);

// The open handle of the first matching interface that opens, or INVALID_HANDLE_VALUE.
HANDLE OpenUsbDevice(const GUID* interfaceClass, char* devicePath);

// An open handle for this one interface when its path matches and it opens, or
// INVALID_HANDLE_VALUE.
HANDLE OpenOneDevice(HDEVINFO deviceList, PSP_DEVICE_INTERFACE_DATA interfaceData,
                     char* devicePath);

}  // namespace norvane
