/*
 * Wraps a recursive lock behind a private Impl, so that the header needs no threads-library
 * include: a pthread mutex with priority inheritance on Linux, std::recursive_mutex elsewhere. The
 * constructor settles which protocol is in force and the other methods just forward to the lock.
 */
#include "base/priorityinheritancemutex.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <pthread.h>
#else
#include <mutex>
#endif

#ifdef Q_OS_LINUX
struct PriorityInheritanceMutex::Impl
{
    pthread_mutex_t mutex;
};

PriorityInheritanceMutex::PriorityInheritanceMutex() : m_impl(new Impl)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    // Accepting the attribute is not yet enough: the mutex's own initialisation below can still
    // refuse the protocol, and then the flag is taken back.
    m_inherits = pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) == 0;
    if (pthread_mutex_init(&m_impl->mutex, &attr) != 0) {
        // Without the protocol (a system that refuses it): a plain recursive mutex.
        m_inherits = false;
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&m_impl->mutex, &attr);
    }
    // The attributes are only read during initialisation; destroying them leaves the mutex as it
    // is.
    pthread_mutexattr_destroy(&attr);
}

PriorityInheritanceMutex::~PriorityInheritanceMutex()
{
    pthread_mutex_destroy(&m_impl->mutex);
    delete m_impl;
}

void PriorityInheritanceMutex::lock()
{
    pthread_mutex_lock(&m_impl->mutex);
}

void PriorityInheritanceMutex::unlock()
{
    pthread_mutex_unlock(&m_impl->mutex);
}

bool PriorityInheritanceMutex::try_lock()
{
    // Does not wait: false when another thread holds it, while the holder itself succeeds and owes
    // one more unlock().
    return pthread_mutex_trylock(&m_impl->mutex) == 0;
}
#else
struct PriorityInheritanceMutex::Impl
{
    std::recursive_mutex mutex;
};

PriorityInheritanceMutex::PriorityInheritanceMutex() : m_impl(new Impl) { }

PriorityInheritanceMutex::~PriorityInheritanceMutex()
{
    delete m_impl;
}

void PriorityInheritanceMutex::lock()
{
    m_impl->mutex.lock();
}

void PriorityInheritanceMutex::unlock()
{
    m_impl->mutex.unlock();
}

bool PriorityInheritanceMutex::try_lock()
{
    return m_impl->mutex.try_lock();
}
#endif
