// SPDX-License-Identifier: MIT
#include "ui/plain_tool_tip.h"

#include <QTextDocument>

// Text that looks like markup is escaped; other text passes through unchanged.
QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
