/*
 * Refills the combo box from the front, with the caller's total counting the entries that the next
 * filling must remove.
 */
#include "app/qt/port_list_fill.h"

#include <string>

#include "app/common/window_rules.h"
#include "frontend/port_rules.h"
#include "link/port_list.h"

namespace norvane {

namespace {

void RemoveLastFilling(QComboBox& portList, int& totalComPort) {
  // Removes index 0 each time because the remaining entries move up.
  for (int i = 0; i < totalComPort && portList.count() > 0; ++i) portList.removeItem(0);
  totalComPort = 0;
}

}  // namespace

void EnumComPort(QComboBox& portList, int& totalComPort) {
  const std::vector<std::string> ports = ListSerialPorts();
  RemoveLastFilling(portList, totalComPort);
  for (const std::string& port : ports) {
    portList.addItem(QString::fromStdString(port));
    ++totalComPort;
  }
  // Qt selects the first item added to an empty combo box, so the selection is cleared afterwards.
  portList.setCurrentIndex(-1);
}

void EnumUSBPort(QComboBox& portList, int& totalComPort) {
  RemoveLastFilling(portList, totalComPort);
  portList.addItem(QString::fromLatin1(frontend::kUsbEntry));
  portList.setCurrentIndex(0);
  ++totalComPort;
}

}  // namespace norvane
