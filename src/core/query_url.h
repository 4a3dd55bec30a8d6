// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// A request address: base (scheme, host, maybe a path prefix) joined with an absolute path, and a
// query whose keys and values are percent-encoded in full, in the given order.
using QueryItems = QList<QPair<QString, QString>>;
QUrl urlWithQuery(const QString& base, const QString& path, const QueryItems& query = {});
