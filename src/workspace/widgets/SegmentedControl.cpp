/*
 * Builds one checkable QToolButton per title in a row with no margins or spacing, each added to a
 * QButtonGroup with its index as id. The group's checked id is therefore the selected segment, and
 * its idClicked goes out as activated. setChecked from the program emits no click, so only the
 * user's clicks are reported. Picture names live in a vector parallel to the buttons; setImage and
 * imageName index both by segment and ignore segments out of range.
 */
#include "widgets/SegmentedControl.h"

#include "library_resources.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The id equals the index, so checkedId needs no mapping; it is -1 while no button is
        // checked.
        m_group->addButton(button, i);
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    // Each segment starts with an empty name, so imageName returns "" until setImage is called.
    m_imageNames.resize(m_buttons.size());
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
}

int SegmentedControl::selectedSegment() const { return m_group->checkedId(); }

void SegmentedControl::setSelectedSegment(int segment) {
    if (segment >= 0 && segment < segmentCount()) {
        m_buttons[std::size_t(segment)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is selected only outside it.
    m_group->setExclusive(false);
    for (QToolButton* button : m_buttons) button->setChecked(false);
    m_group->setExclusive(true);
}

void SegmentedControl::setImage(int segment, const QString& name) {
    if (segment < 0 || segment >= segmentCount()) return;
    QToolButton* button = m_buttons[std::size_t(segment)];
    // The name is stored even when the picture fails to load.
    m_imageNames[std::size_t(segment)] = name;
    const QPixmap picture = QPixmap::fromImage(myLibraryImageNamed(name));
    button->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
    // A missing resource gives a null pixmap, and the button falls back to its title alone. A
    // loaded picture is shown at its device-independent size.
    if (!picture.isNull()) button->setIconSize(picture.deviceIndependentSize().toSize());
    button->setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

QString SegmentedControl::imageName(int segment) const {
    if (segment < 0 || segment >= segmentCount()) return {};
    return m_imageNames[std::size_t(segment)];
}
