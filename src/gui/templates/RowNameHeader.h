#pragma once

#include <QHeaderView>

// The header that holds the row names of the templates dialog's rows grid. The style draws each section,
// the name is drawn here in the header's text colour (readable on its button colour): some styles dim the
// names of the rows that are not selected below what can be read.
class RowNameHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit RowNameHeader(QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
