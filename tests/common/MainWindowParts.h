#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <stdexcept>

#include "NotesEditor.h"
#include "RecordGrid.h"

// The main window's components, found by their object names: tests reach them the way the window
// names them, without access to its members. A missing component throws, so a renamed one fails loudly.
namespace MainWindowParts {

template <class T> T* component(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found) {
        throw std::logic_error("no component named " + name.toStdString());
    }
    return found;
}

} // namespace MainWindowParts

#define VELLUMAR_COMPONENT(Type, Name)                                                                       \
    inline Type* Name(const QObject& window) {                                                               \
        return MainWindowParts::component<Type>(window, QStringLiteral(#Name));                              \
    }

VELLUMAR_COMPONENT(RecordGrid, SG1)
VELLUMAR_COMPONENT(QTreeView, TreeView1)
VELLUMAR_COMPONENT(NotesEditor, AdvMemo1)
VELLUMAR_COMPONENT(QStackedWidget, EditorArea)
VELLUMAR_COMPONENT(QLineEdit, AdvEdit1)
VELLUMAR_COMPONENT(QToolBar, ToolBar1)
VELLUMAR_COMPONENT(QToolBar, ToolBar2)
VELLUMAR_COMPONENT(QSystemTrayIcon, TrayIcon1)
VELLUMAR_COMPONENT(QSplitter, AdvSplitter1)
VELLUMAR_COMPONENT(QWidget, AdvPanel1)
VELLUMAR_COMPONENT(QTimer, Timer1)
VELLUMAR_COMPONENT(QMenu, popmenuOtworz)
VELLUMAR_COMPONENT(QMenu, popmenuDodajWpis)
VELLUMAR_COMPONENT(QMenu, popmenuDrzewko)
VELLUMAR_COMPONENT(QMenu, popmenuMemo)
VELLUMAR_COMPONENT(QMenu, popmenuSG1)
VELLUMAR_COMPONENT(QMenu, popmenuTrayIcon)
VELLUMAR_COMPONENT(QToolButton, OtworzButton)
VELLUMAR_COMPONENT(QToolButton, DodajWpisButton)

#undef VELLUMAR_COMPONENT

// An action of the window (or an item of one of its menus) by its object name, e.g. "aZapisz".
inline QAction* action(const QObject& window, const char* name) {
    return MainWindowParts::component<QAction>(window, QLatin1StringView(name));
}

// The status bar's panels 0 … 2.
inline QLabel* statusPanel(const QObject& window, int index) {
    return MainWindowParts::component<QLabel>(window, QStringLiteral("StatusPanel%1").arg(index + 1));
}

inline QList<QLabel*> statusPanels(const QObject& window) {
    return {statusPanel(window, 0), statusPanel(window, 1), statusPanel(window, 2)};
}
