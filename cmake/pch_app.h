// The app's own headers that most files include, precompiled with Qt's and the standard library's
// (cmake/Zavoriz.cmake). Only headers that seldom change belong here: a change to one compiles
// every file again. This file, not the list in cmake/Zavoriz.cmake, names them: CMake dates the
// generated header by the newest header it lists, so a header added to that list would leave an
// existing build folder with a stale precompiled header.
#pragma once

#include "core/value.h"
