/*
 * Declares the widget-backed Prompts implementation, whose dialogs are all parented to a
 * replaceable owner widget.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/contracts/Prompts.h"

// The program's prompts: real message boxes, input boxes and file dialogs owned by `owner`.
class WidgetPrompts : public Prompts {
public:
    // The owner may be null; the boxes then open without a parent and titles fall back to the
    // program's name.
    explicit WidgetPrompts(QWidget* owner = nullptr) : m_owner(owner) {}
    // Only prompts opened after the call use the new owner.
    void setOwner(QWidget* owner) { m_owner = owner; }

    Answer question(const QString& text, bool withCancel = false, const QString& caption = {},
                    Answer defaultAnswer = Answer::Yes) override;
    void notice(const QString& text) override;
    int choose(const QString& text, const QString& first, const QString& second,
               const QString& last) override;
    bool askText(const QString& caption, const QString& prompt, QString& value) override;
    bool askPassword(const QString& location, QString& password) override;
    bool askPasswordAgain(const QString& location, QString& password, const QString& message) override;
    bool askNewPassword(const QString& location, QString& password) override;
    QString chooseOpenFile(const QString& caption, const QString& filter, const QString& dir) override;
    QString chooseSaveFile(const QString& caption, const QString& filter, const QString& dir,
                           const QString& defaultSuffix) override;
    void beep() override;

    // "Pliki VLM|*.vlm|Wszystkie pliki|*.*" in the form the file dialog takes.
    static QString DialogFilter(const QString& pipeFilter);

private:
    QString ownerTitle() const;
    // Guarded pointer: it becomes null when the owner widget is destroyed, so no prompt is
    // parented to a deleted widget.
    QPointer<QWidget> m_owner;
};
