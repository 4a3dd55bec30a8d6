// SPDX-License-Identifier: MIT
#pragma once

#include "core/http_client.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Runs work on the global thread pool and hands its result to done on context's thread, always
// later from the event loop. The watcher lives with context: once context is gone, done is never
// called and the work finishes into a future nobody watches. work must not touch widgets or the
// configuration; it gets copies of what it needs. The future lets a caller wait for the work's end.
template <typename Work, typename Done>
QFuture<std::invoke_result_t<Work&>> runOffUiThread(QObject* context, Work work, Done done) {
    using Value = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Value>>();
    auto* watcher = new QFutureWatcher<Value>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         QFuture<Value> future = watcher->future();
                         watcher->deleteLater();
                         if (future.resultCount() > 0)
                             done(future.takeResult());
                     });
    promise->start();
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return watcher->future();
}

// GETs request and runs parse on the answer off the UI thread: a large body would otherwise
// freeze the window while it is read. done gets what parse returned, on context's thread; an
// answer for a context that is gone is dropped, before or after parsing.
template <typename Parse, typename Done>
HttpClient::Id getParsed(HttpClient& http, const HttpRequest& request, QObject* context, Parse parse,
                         Done done) {
    return http.get(request, context, [context, parse, done](const HttpResult& result) {
        runOffUiThread(
            context, [parse, result] { return parse(result); }, done);
    });
}
