#pragma once

#include <QObject>
#include <QThread>

#include <memory>
#include <utility>

// Runs work on a thread of its own and hands its result to done on context's
// thread; done is dropped when context is gone by then. Reading a large or
// slow source this way never holds the window.
template<typename T, typename Work, typename Done>
void runOffThread(QObject *context, Work work, Done done)
{
    auto result = std::make_shared<T>();
    QThread *thread = QThread::create([result, work = std::move(work)]() mutable { *result = work(); });
    // finished comes from the worker thread: the context receives it queued.
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)]() mutable { done(std::move(*result)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
