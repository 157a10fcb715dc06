// The tutorial window's web view, in a library of its own that the program loads when the tutorial first
// opens (TutorialWebViewLoader): the web engine and the many libraries under it then stay off the
// program's start. The library holds this one factory and links nothing of the program.
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The view announces each navigation (navigationRequested), which the window takes as the page being on
// its way. Every navigation is allowed and stays in the view.
class TutorialWebView : public QWebEngineView {
    Q_OBJECT

public:
    explicit TutorialWebView(QWidget* parent) : QWebEngineView(parent) { setPage(new Page(this)); }

signals:
    void navigationRequested();

private:
    class Page : public QWebEnginePage {
    public:
        explicit Page(TutorialWebView* view) : QWebEnginePage(view), m_view(view) {}

    protected:
        bool acceptNavigationRequest(const QUrl&, NavigationType, bool) override {
            emit m_view->navigationRequested();
            return true;
        }

    private:
        TutorialWebView* const m_view;
    };
};

} // namespace

// A web view (a QWebEngineView) owned by `parent`.
extern "C" Q_DECL_EXPORT QWidget* photocutout_createTutorialWebView(QWidget* parent) {
    return new TutorialWebView(parent);
}

#include "TutorialWebView.moc"
