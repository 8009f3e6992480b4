/*
 * Runs Qt's waiting events on request and ties the application-wide wait cursor to an object's
 * lifetime.
 */
#include "event_loop.h"

#include <QApplication>
#include <QCursor>

namespace desktop {

void processPendingMessages() { QCoreApplication::processEvents(); }

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace desktop
