#pragma once

#include <QList>
#include <QStringList>
#include <QtCharts/QChartView>

namespace QtCharts {
class QAbstractAxis;
class QBarSeries;
class QBarSet;
} // namespace QtCharts

// A bar chart of hours: one bar per category (a day of a usage report, a room of a
// summary). Long series keep their bars and drop the category labels that would overlap.
class UsageChart : public QtCharts::QChartView
{
    Q_OBJECT
public:
    explicit UsageChart(QWidget *parent = nullptr);

    // listLabels: shorter texts for the axis, one per category, each different: then every
    // n-th bar is labelled. Without them every bar is named by its category.
    void SetBars(const QStringList &listCategories, const QList<double> &listHours, const QString &strTitle,
                 const QStringList &listLabels = QStringList());

    // What the chart shows, in bar order.
    QStringList GetCategories() const { return m_listCategories; }
    QList<double> GetValues() const;
    // The texts under the bars as the axis has them now.
    QStringList GetAxisLabels() const;

    // More bars than this keep their labels in tool tips.
    void SetMaxLabelledBars(int nBars) { m_nMaxLabelledBars = nBars; }
    static constexpr int kMaxLabelledBars = 31;
    static constexpr int kMaxLevelLabels = 7;    // more labels stand upright
    static constexpr int kMaxSteppedLabels = 12; // labels under a long run of days
    static constexpr int kLabelSlotPixels = 60;  // room for one day label

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int LabelSlots() const;
    QtCharts::QAbstractAxis *NamedAxis(const QStringList &listCategories) const;
    QtCharts::QAbstractAxis *SteppedAxis(const QStringList &listLabels) const;

    QStringList m_listCategories;
    QStringList m_listLabels;                  // the day labels of a stepped axis
    int m_nLabelSlots = 0;                     // labels the stepped axis was made for
    QtCharts::QBarSeries *m_pSeries = nullptr; // owned by the chart
    QtCharts::QAbstractAxis *m_pAxisX = nullptr;
    QtCharts::QBarSet *m_pBars = nullptr; // owned by the chart's series
    int m_nMaxLabelledBars = kMaxLabelledBars;
};
