// The modules a test needs, started and shut down by the same steps as the
// programs', so that every test starts from a fresh state and leaves none.
#pragma once

#include <gtest/gtest.h>

#include "app/program_modules.h"

namespace started_modules {

// Starts the modules up to `last`, in the programs' order. Modules still
// started here were left by an earlier test: that is a fault of that test.
inline void Start(app::Module last = app::Module::kLast) {
  EXPECT_FALSE(app::ModulesStarted()) << "an earlier test left modules started";
  app::StartModules(last);
}

// Shuts down every started module, in reverse order.
inline void ShutDown() { app::ShutDownModules(); }

// A fresh state in the middle of a test: every module shut down, and the
// modules up to `last` started again.
inline void Restart(app::Module last = app::Module::kLast) {
  app::ShutDownModules();
  app::StartModules(last);
}

}  // namespace started_modules
