#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include <cstring>

#include "MainWindowParts.h"
#include "ScriptedPrompts.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/notebook/NotebookDocument.h"
#include "core/notebook/NotebookSession.h"
#include "core/notebook/NotebookTreeModel.h"
#include "gui/files/NotebookFiles.h"
#include "gui/tree/NotebookTree.h"

// Helpers shared by the tests that work through the main window: they load notebooks into the real
// window and find its items and elements by caption.
namespace NotebookTestSupport {

// The selection colours of the focused part and of the others, written out as the user sees them
// rather than taken from the code under test.
inline const QColor kSkyBlue(166, 202, 240);
inline const QColor kSilver(192, 192, 192);

inline bool showActive(MainWindow& form);
inline bool loadXml(MainWindow& form, const QString& xml);

// Types into the notes editor as a user would, replacing what it shows; the edit is not in the document
// yet.
inline void typeNotes(MainWindow& form, const QString& text) {
    notesEditor(form)->selectAll();
    notesEditor(form)->insertPlainText(text);
}

// The main window with a notebook opened from a file, as a user opens one: `bytes` are written as
// notatnik.vlm in `dir` and opened. Its own scripted prompts answer every question.
//
// Made without a file, it starts with a new notebook; Load() then puts one into it without a location
// and Show() brings it up, in the order the test needs (a model tester or options set first, say).
struct LoadedWindow {
    // The same with the file named `name` in `dir`; `password`, unless null, answers the password dialog
    // that opening a protected notebook brings.
    LoadedWindow(const QString& dir, const QByteArray& bytes, const QString& name,
                 const QString& password = QString())
        : form(prompts), path(dir + u'/' + name) {
        if (!password.isNull()) {
            prompts.passwords << password;
        }
        if (writeFile(path, bytes)) {
            form.Files().OpenLocation(path, QString());
        }
    }
    LoadedWindow(const QString& dir, const QByteArray& bytes)
        : LoadedWindow(dir, bytes, QStringLiteral("notatnik.vlm")) {}
    LoadedWindow() : form(prompts) {}
    // Questions go to `answering` (the real dialogs, say) instead of the own scripted prompts.
    explicit LoadedWindow(Prompts& answering) : form(answering) {}
    // Shown and active, so that focus and keys behave as for a user.
    bool Show() { return showActive(form); }
    // The notebook's XML in the window's document, the tree rebuilt, as opening a notebook does.
    bool Load(const QString& xml) { return loadXml(form, xml); }
    // Types into the notes editor as a user would; the edit is not in the document yet.
    void TypeNotes(const QString& text) { typeNotes(form, text); }
    ScriptedPrompts prompts;
    MainWindow form;
    QString path;
};

inline bool showActive(MainWindow& form) {
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// Loads the XML into the window's document and rebuilds the tree, as opening a notebook does.
inline bool loadXml(MainWindow& form, const QString& xml) {
    const QByteArray bytes = xml.toUtf8();
    form.Session().CurrentNode = pugi::xml_node();
    if (!form.document().LoadFromBuffer(bytes.constData(), std::size_t(bytes.size()))) {
        return false;
    }
    form.Tree().RebuildTree();
    form.Session().SetModified(false);
    form.UpdateStatusBar();
    form.UpdateCommandState();
    return true;
}

inline NotebookTreeModel* model(MainWindow& form) {
    return form.Tree().Model();
}

// The item reached by captions from the top item, e.g. "Moje wpisy/Banki/Konto".
inline QModelIndex item(MainWindow& form, const QString& path) {
    NotebookTreeModel* m = model(form);
    QModelIndex at;
    for (const QString& caption : path.split(u'/')) {
        QModelIndex found;
        for (int row = 0; row < m->rowCount(at); ++row) {
            const QModelIndex child = m->index(row, 0, at);
            if (m->Caption(child) == caption) {
                found = child;
                break;
            }
        }
        if (!found.isValid()) {
            return {};
        }
        at = found;
    }
    return at;
}

inline pugi::xml_node element(MainWindow& form, const QString& path) {
    return model(form)->Element(item(form, path));
}

inline QStringList shownChildren(MainWindow& form, const QModelIndex& parent) {
    QStringList captions;
    NotebookTreeModel* m = model(form);
    for (int row = 0; row < m->rowCount(parent); ++row) {
        captions << m->Caption(m->index(row, 0, parent));
    }
    return captions;
}

// Names of the element's folder and record children in document order.
inline QStringList documentChildren(pugi::xml_node parent) {
    QStringList names;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            (std::strcmp(child.name(), "Dir") == 0 || std::strcmp(child.name(), "Key") == 0)) {
            names << NotebookDocument::AttributeText(child, "Name");
        }
    }
    return names;
}

inline bool select(MainWindow& form, const QString& path) {
    const QModelIndex index = item(form, path);
    if (!index.isValid()) {
        return false;
    }
    form.Tree().SelectItem(index);
    return notebookTree(form)->currentIndex() == index;
}

inline void clickItem(MainWindow& form, const QModelIndex& index) {
    notebookTree(form)->scrollTo(index);
    QTest::mouseClick(notebookTree(form)->viewport(), Qt::LeftButton, {},
                      notebookTree(form)->visualRect(index).center());
}

// Types any text, Polish letters included (QTest::keyClicks knows only ASCII).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A press, one move and a release, the move carrying the pressed button.
inline void mouseDrag(QWidget* widget, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

} // namespace NotebookTestSupport
