#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QThread>

// Checks of invariants the code relies on, such as "link thread only". A broken invariant is a
// programming error: debug and test builds stop at once with the failed condition, where it
// is found (qFatal); a release build logs it as critical under "kestrin.invariants" and goes on,
// so a machine is never stopped by a check meant for developers.
//
// Test builds define KESTRIN_FATAL_INVARIANTS (see the top-level CMakeLists.txt).
//
//   KESTRIN_ASSERT(cond)         the condition holds
//   KESTRIN_ASSERT_THREAD(obj)   the caller runs in the thread the QObject obj lives in

namespace kestrin::invariants {

inline const QLoggingCategory &category()
{
    static const QLoggingCategory lc("kestrin.invariants");
    return lc;
}

inline void failed(const char *what, const char *file, int line, const char *function)
{
#if !defined(NDEBUG) || defined(KESTRIN_FATAL_INVARIANTS)
    qFatal("Invariant broken: %s (%s:%d, %s)", what, file, line, function);
#else
    QMessageLogger(file, line, function, category().categoryName()).critical("Invariant broken: %s", what);
#endif
}

} // namespace kestrin::invariants

#define KESTRIN_ASSERT(cond) \
    do { \
        if (Q_UNLIKELY(!(cond))) \
            ::kestrin::invariants::failed(#cond, __FILE__, __LINE__, Q_FUNC_INFO); \
    } while (false)

#define KESTRIN_ASSERT_THREAD(obj) \
    do { \
        if (Q_UNLIKELY(QThread::currentThread() != (obj)->thread())) \
            ::kestrin::invariants::failed("called from a thread other than " #obj "'s own", __FILE__, __LINE__, \
                                          Q_FUNC_INFO); \
    } while (false)
