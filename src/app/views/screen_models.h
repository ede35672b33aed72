#pragma once
// The view-models of the screens drawn from the catalogue, made once for the app's run and
// given to the screens: `hubModels.hub(label)` for a hub, `pageModels.page(label, position)` for
// a lesson page's position, `reportModels.report(label)` for a report page.
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "app/views/hub_models.h"
#include "app/views/page_model.h"
#include "app/views/report_model.h"

class QQmlEngine;

namespace miraty::views {

class PageModels : public QObject {
    Q_OBJECT

  public:
    explicit PageModels(const catalogue::Catalogue& catalogue, QObject* parent = nullptr);
    ~PageModels() override;

    // The model of the page at that label and position; null when there is none.
    Q_INVOKABLE miraty::views::PageModel* page(const QString& label, int position) const;

  private:
    std::map<std::pair<std::string, int>, std::unique_ptr<PageModel>> models_;
};

class ReportModels : public QObject {
    Q_OBJECT

  public:
    explicit ReportModels(const catalogue::Catalogue& catalogue, QObject* parent = nullptr);
    ~ReportModels() override;

    // The model of the report page at that label; null when there is none.
    Q_INVOKABLE miraty::views::ReportModel* report(const QString& label) const;

  private:
    std::map<std::string, std::unique_ptr<ReportModel>> models_;
};

class ScreenModels {
  public:
    explicit ScreenModels(const catalogue::Catalogue& catalogue);

    // Gives the models to the screens (before the first of them is shown).
    void exposeTo(QQmlEngine& engine);

    HubModels& hubs() { return hubs_; }
    PageModels& pages() { return pages_; }
    ReportModels& reports() { return reports_; }

  private:
    HubModels hubs_;
    PageModels pages_;
    ReportModels reports_;
};

}  // namespace miraty::views
