// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <functional>

// What the code under test prints on stdout while fn runs (the program's console log).
QByteArray captureStdout(const std::function<void()>& fn);
