#pragma once

#include <QWidget>

#include <memory>

class PictureBox;
class ReportListView;
namespace Ui {
class CaseDrawingWindow;
}

// The modeless viewer of a series' case drawing above the dimensions of one
// case. It is found by its name, "haha": a later double-click re-titles and
// refills the open viewer. Destroyed when closed.
class CaseDrawingWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CaseDrawingWindow(QWidget* parent = nullptr);
    ~CaseDrawingWindow() override;

    // The open viewer, or null.
    static CaseDrawingWindow* find();

    PictureBox* picture() const;
    ReportListView* dimensionList() const;

    void LayoutCaseDrawing();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui::CaseDrawingWindow> ui;
};
