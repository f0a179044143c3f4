/*
 * Shows one bar set of hours in a QChartView, with one of two x axes: a bar-category axis that
 * names every bar, or a category axis that labels every n-th bar. SetBars throws away the chart's
 * series and axes and builds them again each time, and it keeps pointers to the new series, bar
 * set and x axis. resizeEvent uses those pointers to rebuild only the stepped axis when the width
 * holds a different number of labels. GetValues and GetAxisLabels read the same pointers back.
 */
#include "ui/reporting/usagechart.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

#include <QCursor>
#include <QSet>
#include <QToolTip>

#include <algorithm>

using namespace QtCharts;

namespace {
// There is only one bar set, so the legend would add nothing.
QChart *MakeChart()
{
    auto *chart = new QChart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}
} // namespace

// Made with its chart: a view made empty makes a chart of its own, which setChart() would
// release to nobody.
UsageChart::UsageChart(QWidget *parent) : QChartView(MakeChart(), parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(240, 150);
}

void UsageChart::SetBars(const QStringList &listCategories, const QList<double> &listHours,
                         const QString &strTitle, const QStringList &listLabels)
{
    QChart *chart = this->chart();
    // removeAllSeries deletes the old series and its bar set, so m_pSeries and m_pBars dangle
    // until they are reassigned below.
    chart->removeAllSeries();
    // removeAxis only detaches an axis, so each old axis is deleted here as well.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(strTitle);

    m_listCategories = listCategories;
    auto *series = new QBarSeries();
    m_pBars = new QBarSet(tr("Hours"));
    m_pBars->setColor(QColor(37, 121, 180));
    m_pBars->setBorderColor(QColor(37, 121, 180));
    // One value per category: listHours.value(i) gives 0 where the hours list is shorter, and any
    // extra hours are dropped.
    for (int i = 0; i < listCategories.size(); ++i)
        m_pBars->append(listHours.value(i));
    series->append(m_pBars);
    series->setBarWidth(0.8);
    chart->addSeries(series);
    // Bars too many to label tell their category and value when the mouse is over them.
    connect(series, &QBarSeries::hovered, this, [this](bool bOver, int index, QBarSet *pSet) {
        // The index is a bar's position. A category missing at that index shows as empty text.
        if (!bOver || !pSet) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(
            QCursor::pos(),
            tr("%1: %2 hours").arg(m_listCategories.value(index)).arg(pSet->at(index), 0, 'f', 1));
    });

    m_pSeries = series;
    // Stepped only with one label per category and no duplicates. For example, 30 distinct day
    // labels give a stepped axis, while an empty list or two equal labels give the named axis.
    const bool stepped = listLabels.size() == listCategories.size() &&
                         QSet<QString>(listLabels.cbegin(), listLabels.cend()).size() == listLabels.size();
    // Cleared for a named axis, so resizeEvent leaves that axis alone.
    m_listLabels = stepped ? listLabels : QStringList();
    m_nLabelSlots = LabelSlots();
    m_pAxisX = stepped ? SteppedAxis(listLabels) : NamedAxis(listCategories);
    chart->addAxis(m_pAxisX, Qt::AlignBottom);
    series->attachAxis(m_pAxisX);

    auto *axisY = new QValueAxis();
    // The y range is at least 0..1, so an empty or all-zero chart still gets a usable axis.
    // applyNiceNumbers then rounds the top to a tidy tick.
    const double highest = listHours.isEmpty() ? 0 : *std::max_element(listHours.cbegin(), listHours.cend());
    axisY->setRange(0, qMax(1.0, highest));
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(tr("Hours"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
}

// One label per bar, upright when they are many; none when the bars are too many to name.
QAbstractAxis *UsageChart::NamedAxis(const QStringList &listCategories) const
{
    auto *axis = new QBarCategoryAxis();
    axis->append(listCategories);
    // With the default limit of 31, ten categories keep their labels and stand them upright,
    // because 10 is more than kMaxLevelLabels (7).
    axis->setLabelsVisible(listCategories.size() <= m_nMaxLabelledBars);
    axis->setLabelsAngle(listCategories.size() > kMaxLevelLabels ? -90 : 0);
    QFont small = axis->labelsFont();
    // One point smaller than the axis default, but never below 6 points.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 1));
    axis->setLabelsFont(small);
    return axis;
}

// A label under every n-th bar, so that a long run of days keeps readable dates.
QAbstractAxis *UsageChart::SteppedAxis(const QStringList &listLabels) const
{
    auto *axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int count = listLabels.size();
    // Bar i sits at value i, so a range from -0.5 to count-0.5 centres each label under its bar.
    // qMax keeps the range non-empty when there are no labels.
    axis->setRange(-0.5, qMax(0.5, count - 0.5));
    const int labelSlots = LabelSlots();
    // This is a rounded-up division. For example, 30 labels at width 480 give 8 slots, so step =
    // (30+7)/8 = 4 and labels go at 0, 4, ..., 28.
    const int step = qMax(1, (count + labelSlots - 1) / labelSlots);
    for (int i = 0; i < count; i += step)
        axis->append(listLabels.at(i), i);
    QFont small = axis->labelsFont();
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 1));
    axis->setLabelsFont(small);
    axis->setGridLineVisible(false);
    return axis;
}

// As many day labels as the chart's width holds.
int UsageChart::LabelSlots() const
{
    // The width divided by 60 pixels, clamped to 2..12. A 300-pixel chart gives 5 slots; a
    // 1000-pixel chart gives 16, which is capped at 12.
    return qBound(2, width() / kLabelSlotPixels, kMaxSteppedLabels);
}

// A wider or narrower chart labels more or fewer days.
void UsageChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    // Only a stepped axis follows the width, and only when the slot count changes, so most resize
    // steps cost nothing.
    if (m_listLabels.isEmpty() || !m_pSeries || LabelSlots() == m_nLabelSlots)
        return;
    m_nLabelSlots = LabelSlots();
    QAbstractAxis *axisX = SteppedAxis(m_listLabels);
    chart()->removeAxis(m_pAxisX);
    delete m_pAxisX;
    m_pAxisX = axisX;
    chart()->addAxis(m_pAxisX, Qt::AlignBottom);
    // The series must be attached to the new axis, or its bars would have no x positions.
    m_pSeries->attachAxis(m_pAxisX);
}

QStringList UsageChart::GetAxisLabels() const
{
    // For a stepped axis these are the labels actually placed. For a named axis they are the
    // categories only while visible, which matches what is on screen.
    if (auto *stepped = qobject_cast<QtCharts::QCategoryAxis *>(m_pAxisX))
        return stepped->categoriesLabels();
    if (auto *named = qobject_cast<QtCharts::QBarCategoryAxis *>(m_pAxisX))
        return named->labelsVisible() ? named->categories() : QStringList();
    return QStringList();
}

QList<double> UsageChart::GetValues() const
{
    QList<double> values;
    // Empty until the first SetBars.
    if (!m_pBars)
        return values;
    for (int i = 0; i < m_pBars->count(); ++i)
        values.append(m_pBars->at(i));
    return values;
}
