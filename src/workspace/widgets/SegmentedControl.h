// A row of two or more exclusive segments, each showing a picture from the program's resources (or its
// title when the picture is missing). A click selects the segment and reports it by `activated`; the
// program's own selections are not reported.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QToolButton;

class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int segmentCount() const { return int(m_buttons.size()); }

    // The selected segment, -1 when none.
    int selectedSegment() const;
    // Selects `segment`; any other value selects none.
    void setSelectedSegment(int segment);

    // Shows the resource picture `name` ("mat-v1.png") on the segment.
    void setImage(int segment, const QString& name);
    // The picture name last given to the segment; "" when none was.
    QString imageName(int segment) const;

    QToolButton* segmentButton(int segment) const { return m_buttons.at(std::size_t(segment)); }

signals:
    void activated(int segment);

private:
    QButtonGroup* m_group;
    std::vector<QToolButton*> m_buttons;
    std::vector<QString> m_imageNames;
};
