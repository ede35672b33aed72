#include "app/views/report_screens.h"

namespace miraty::views {

void ReportScreens::shown(const std::string& label) {
    ReportModel* model = models_.report(QString::fromStdString(label));
    if (model == nullptr)
        return;
    for (std::size_t row = 0; row < model->rows().size(); ++row)
        model->setGrade(static_cast<int>(row),
                        reportCard_.value(model->rows()[row].row->value).value_or(0));
}

}  // namespace miraty::views
