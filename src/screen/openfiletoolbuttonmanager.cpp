#include "screen/openfiletoolbuttonmanager.h"

#include <QApplication>
#include <QMenu>

OpenFileToolButtonManager *OpenFileToolButtonManager::getInstance()
{
    static OpenFileToolButtonManager manager;
    return &manager;
}

OpenFileToolButtonManager::OpenFileToolButtonManager() : m_menu(new QMenu(nullptr)) { }

OpenFileToolButtonManager::~OpenFileToolButtonManager()
{
    // A widget may only go while the application is there.
    if (m_menu && QApplication::instance())
        delete m_menu.data();
}
