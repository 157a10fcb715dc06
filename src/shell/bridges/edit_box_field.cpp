// Line edits over the GL view for the scene layer's edit boxes (see edit_box_field.h).
#include "edit_box_field.h"

#include "platform/scene/CCEditBox.h"

#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QValidator>
#include <QWidget>

#include <cmath>
#include <memory>

namespace shell {

namespace {

using cocos2d::CCRect;
using cocos2d::extension::CCEditBox;

// The GL view that new fields are laid over. Because it is a QPointer, it reads null once that
// view is destroyed, and MakeField then makes no field.
QPointer<QWidget> g_glView;

// The scene layer's rule of what a box of an input mode may hold, for Qt's editing.
class InputModeValidator : public QValidator {
public:
    InputModeValidator(cocos2d::extension::EditBoxInputMode mode, QObject* parent)
        : QValidator(parent), m_mode(mode) {}
    // The whole text is checked against the box's mode and the cursor position is ignored. Since
    // no Intermediate state is returned, Qt's line edit refuses any keystroke or paste whose
    // result the mode does not accept, including a prefix of an acceptable text.
    State validate(QString& text, int& position) const override {
        (void)position;
        return CCEditBox::acceptsText(m_mode, text.toStdString()) ? Acceptable : Invalid;
    }

private:
    cocos2d::extension::EditBoxInputMode m_mode;
};

class LineEditField;

// Watches the GL view's size and the line edit's focus for its field.
class FieldWatcher : public QObject {
public:
    explicit FieldWatcher(LineEditField* field) : m_field(field) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The field that holds this watcher as a member, so it is valid for the watcher's whole life.
    LineEditField* m_field;
};

class LineEditField : public cocos2d::extension::CCEditBoxImpl {
public:
    // The line edit is a child of the GL view and stays hidden until setVisible. One watcher
    // filters both objects: the view for resizes and the edit for focus.
    LineEditField(CCEditBox* box, QWidget* glView)
        : CCEditBoxImpl(box), m_view(glView), m_edit(new QLineEdit(glView)), m_watcher(this) {
        m_edit->setFrame(false);
        m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_edit->hide();
        m_edit->installEventFilter(&m_watcher);
        glView->installEventFilter(&m_watcher);
        // Each report is the last thing a handler does: the box's delegate may end the box and this field.
        QObject::connect(m_edit, &QLineEdit::textEdited, m_edit,
                         [box](const QString& text) { box->fieldTextChanged(text.toStdString()); });
        // After fieldDidReturn the box's delegate may have destroyed this field, so the handler
        // uses only its captured copies. Handing focus to the view then produces the edit's
        // FocusOut, which reports editing ended.
        QObject::connect(m_edit, &QLineEdit::returnPressed, m_edit, [box, edit = m_edit, view = m_view] {
            QPointer<QWidget> keep(view);
            box->fieldDidReturn();
            if (keep && edit && edit->hasFocus()) keep->setFocus(Qt::OtherFocusReason);
        });
    }

    // The filters are removed before the edit goes, so later events cannot reach a dead field. The
    // disconnect drops the handlers that hold the box pointer. The edit is deleted later because
    // the field may be destroyed from inside one of the edit's own signals.
    ~LineEditField() override {
        if (m_view) m_view->removeEventFilter(&m_watcher);
        if (!m_edit) return;
        m_edit->removeEventFilter(&m_watcher);
        QObject::disconnect(m_edit, nullptr, m_edit, nullptr);
        m_edit->hide();
        m_edit->deleteLater();
    }

    void setFont(const char* fontName, int fontSize) override {
        QFont font(QString::fromUtf8(fontName ? fontName : ""));
        // The pixel size is held to at least 1, because zero or a negative size from the box is
        // not a valid pixel size for QFont.
        font.setPixelSize(std::max(1, fontSize));
        m_edit->setFont(font);
    }
    void setFontColor(const cocos2d::ccColor3B& color) override {
        QPalette palette = m_edit->palette();
        palette.setColor(QPalette::Text, QColor(color.r, color.g, color.b));
        m_edit->setPalette(palette);
    }
    void setInputMode(cocos2d::extension::EditBoxInputMode mode) override {
        // The old validator is a child of the edit, so it is deleted here rather than left until
        // the edit goes. The Any mode leaves the edit with no validator.
        delete m_edit->validator();
        m_edit->setValidator(mode == cocos2d::extension::kEditBoxInputModeAny
                                 ? nullptr
                                 : new InputModeValidator(mode, m_edit));
    }
    void setReturnType(cocos2d::extension::KeyboardReturnType type) override { (void)type; }
    void setText(const char* text) override { m_edit->setText(QString::fromUtf8(text ? text : "")); }
    void setVisible(bool visible) override { m_edit->setVisible(visible); }
    void setRect(const CCRect& worldRect) override {
        m_rect = worldRect;
        place();
    }
    // A hidden field never takes the keyboard. Activating the window first lets the focus take
    // effect when another window is active.
    void openKeyboard() override {
        if (!m_edit->isVisible()) return;
        m_edit->activateWindow();
        m_edit->setFocus(Qt::OtherFocusReason);
    }
    void closeKeyboard() override {
        // Focus returns to the view only when the field holds it. The resulting FocusOut reports
        // editing ended.
        if (m_edit->hasFocus() && m_view) m_view->setFocus(Qt::OtherFocusReason);
    }

    // Design points (y up from the view's bottom) to the view's coordinates (y down from its top).
    void place() {
        // With a view 600 high and a rectangle whose y runs from 100 to 130, top = 600 − 130 =
        // 470. m_rect is kept so that each resize of the view can recompute this.
        if (!m_view) return;
        const int top = static_cast<int>(std::lround(m_view->height() - m_rect.getMaxY()));
        m_edit->setGeometry(static_cast<int>(std::lround(m_rect.getMinX())), top,
                            static_cast<int>(std::lround(m_rect.size.width)),
                            static_cast<int>(std::lround(m_rect.size.height)));
    }
    // The box's delegate may end the box and this field during either report.
    void focusChanged(bool in) {
        if (in)
            editBox()->fieldDidBeginEditing();
        else
            editBox()->fieldDidEndEditing();
    }
    // Anything else the watcher filters is the GL view.
    bool watches(QObject* object) const { return object == m_edit; }

private:
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> m_edit;
    FieldWatcher m_watcher;
    CCRect m_rect;
};

bool FieldWatcher::eventFilter(QObject* watched, QEvent* event) {
    // A resize of the GL view re-places the edit. No event is ever consumed.
    if (event->type() == QEvent::Resize && !m_field->watches(watched)) {
        m_field->place();
    } else if (m_field->watches(watched) &&
               (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_field->focusChanged(event->type() == QEvent::FocusIn);
        return false; // the line edit still handles its focus; the field may be gone now
    }
    return false;
}

std::unique_ptr<cocos2d::extension::CCEditBoxImpl> MakeField(CCEditBox* box) {
    // With no view (never installed, or already destroyed), the box gets no field.
    if (!g_glView) return nullptr;
    return std::make_unique<LineEditField>(box, g_glView);
}

} // namespace

void installEditBoxFields(QWidget* glView) {
    // Fields already made keep the view they were made over; only boxes made from now on are
    // affected.
    g_glView = glView;
    cocos2d::extension::CCSetEditBoxImplFactory(glView ? MakeField : nullptr);
}

} // namespace shell
