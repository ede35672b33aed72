#pragma once
// The view-models of the screens drawn from the catalogue, made once for the app's run and
// given to the screens: `hubModels.hub(label)` for a hub, `pageModels.page(label, position)` for
// a lesson page's position.
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "views/hub_models.h"
#include "views/page_model.h"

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

class ScreenModels {
  public:
    explicit ScreenModels(const catalogue::Catalogue& catalogue);

    // Gives the models to the screens (before the first of them is shown).
    void exposeTo(QQmlEngine& engine);

    HubModels& hubs() { return hubs_; }
    PageModels& pages() { return pages_; }

  private:
    HubModels hubs_;
    PageModels pages_;
};

}  // namespace miraty::views
