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

#include "gui/editor/NotesEditor.h"
#include "gui/editor/RecordGrid.h"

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

VELLUMAR_COMPONENT(RecordGrid, recordGrid)
VELLUMAR_COMPONENT(QTreeView, notebookTree)
VELLUMAR_COMPONENT(NotesEditor, notesEditor)
VELLUMAR_COMPONENT(QStackedWidget, editorArea)
VELLUMAR_COMPONENT(QLineEdit, searchBox)
VELLUMAR_COMPONENT(QToolBar, commandBar)
VELLUMAR_COMPONENT(QToolBar, ftpBar)
VELLUMAR_COMPONENT(QSystemTrayIcon, trayIcon)
VELLUMAR_COMPONENT(QSplitter, treeSplitter)
VELLUMAR_COMPONENT(QWidget, treePanel)
VELLUMAR_COMPONENT(QTimer, startupTimer)
VELLUMAR_COMPONENT(QMenu, recentFilesMenu)
VELLUMAR_COMPONENT(QMenu, newRecordMenu)
VELLUMAR_COMPONENT(QMenu, treeMenu)
VELLUMAR_COMPONENT(QMenu, textEditMenu)
VELLUMAR_COMPONENT(QMenu, recordGridMenu)
VELLUMAR_COMPONENT(QMenu, trayMenu)
VELLUMAR_COMPONENT(QToolButton, openButton)
VELLUMAR_COMPONENT(QToolButton, newRecordButton)

#undef VELLUMAR_COMPONENT

// An action of the window (or an item of one of its menus) by its object name, e.g. "saveAction".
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
