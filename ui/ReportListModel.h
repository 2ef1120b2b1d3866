#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// The rows of a report-style list: plain texts, one QStringList per row.
// While redrawing is off, rows are changed without signals and views learn of
// them in one reset when it is switched on again, so that a list of 100,000
// rows is laid out once.
class ReportListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString title;
        int width = 80;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    explicit ReportListModel(QObject* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }

    void deleteAllRows();
    int appendRow(); // the new row's index
    void appendRows(std::vector<QStringList>&& rows);
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    int rows() const { return int(m_rows.size()); }

    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Column> m_columns;
    std::vector<QStringList> m_rows;
    bool m_redraw = true;
};
