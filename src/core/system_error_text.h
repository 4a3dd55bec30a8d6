// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <system_error>

// The German text of a failure the system reported (an errno value), for messages that the user
// reads; the C library's own texts are English.
QString systemErrorText(int errnoValue);
// The same for a std::filesystem failure, whatever category it comes in.
QString systemErrorText(const std::error_code& code);
