// SPDX-License-Identifier: MIT
#pragma once

// Gives pressable labels (ClickableLabel made pressable by keyboard) and PressableFrame their
// screen-reader interface: a push button with its name and a press action. Once; later calls do
// nothing.
void installPressableAccessibility();
