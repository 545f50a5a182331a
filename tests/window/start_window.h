#pragma once
// Starts the program's window as a user starts it and waits until a first
// key can go to it: the window exposed and active, and what start-up left
// to the event loop (the data problems box, the scanned-edition setup) run.
// The frame paints its first text during start-up, so waiting for the
// exposure alone no longer runs that loop.
#include <QCoreApplication>
#include <QtTest>

#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"

namespace corvel {

inline bool start_window(CCorvelApp& app) {
  if (!app.InitInstance()) return false;
  CMainFrame* frame = app.frame();
  if (!QTest::qWaitForWindowExposed(frame)) return false;
  frame->activateWindow();
  if (!QTest::qWaitForWindowActive(frame)) return false;
  QCoreApplication::processEvents();
  return true;
}

}  // namespace corvel
