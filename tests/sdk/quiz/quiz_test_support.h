#pragma once

#include "support/fake_http_adapter.h"
#include "support/test_support.h"

#include <tarsio/backend/quiz_models.h>
#include <tarsio/backend/socket_event_models.h>
#include <tarsio/core/http.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/quiz/question_view_model.h>
#include <tarsio/quiz/track_answer_selection.h>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <vector>

namespace tarsio::test {

inline Choice choice(std::optional<QString> id, std::optional<bool> correct,
                     std::optional<QString> answer = std::nullopt) {
    Choice c;
    c.choiceID = std::move(id);
    c.isCorrentAnswer = correct;
    c.answer = answer ? answer : c.choiceID;
    return c;
}

// A question "q1" with the given choices, paired with socket id "s1".
inline std::shared_ptr<QuestionnaireSocketEvent> questionEvent(
    std::vector<Choice> choices, QString socketId = QStringLiteral("s1")) {
    auto question = std::make_shared<Question>();
    question->questionID = QStringLiteral("q1");
    question->title = QStringLiteral("Which colour is the sky?");
    question->choices = std::move(choices);
    return std::make_shared<QuestionnaireSocketEvent>(std::move(question), std::move(socketId));
}

// The three-choice question most tests use: a and c wrong, b right.
inline std::shared_ptr<QuestionnaireSocketEvent> abcEvent() {
    return questionEvent({choice(QStringLiteral("a"), false), choice(QStringLiteral("b"), true),
                          choice(QStringLiteral("c"), false)});
}

// A view model as the live show screen makes one.
inline std::unique_ptr<QuestionViewModel> liveViewModel(
    std::shared_ptr<QuestionnaireSocketEvent> event) {
    return std::make_unique<QuestionViewModel>(std::move(event), QRectF(), true, true,
                                               UserMode::player);
}

// Hands out adapters and encoders and counts them; every adapter is the one fake unless
// `freshAdapters` is set.
class CountingFactories {
public:
    struct Adapters : core::HTTPAdapterFactory {
        CountingFactories* owner;
        explicit Adapters(CountingFactories* o) : owner(o) {}
        std::shared_ptr<core::HTTPAdapter> make() const override {
            ++owner->adaptersMade;
            return owner->http;
        }
    };
    struct Encoders : core::JSONEncoderFactory {
        CountingFactories* owner;
        explicit Encoders(CountingFactories* o) : owner(o) {}
        std::shared_ptr<core::JSONEncoder> make() const override {
            ++owner->encodersMade;
            return std::make_shared<core::JSONEncoder>();
        }
    };

    // Puts the factories and an environment at `host` into the answer tracking's slots.
    void install(const QUrl& host = QUrl(QStringLiteral("https://feature.example.com"))) {
        TrackAnswerSelectionKorviAPI::httpServiceFactory = std::make_shared<Adapters>(this);
        TrackAnswerSelectionKorviAPI::jsonEncoderFactory = std::make_shared<Encoders>(this);
        TrackAnswerSelectionKorviAPI::environment =
            std::make_shared<ProductionKorviAPIEnvironment>(host);
    }

    std::shared_ptr<FakeHTTPAdapter> http = std::make_shared<FakeHTTPAdapter>();
    int adaptersMade = 0;
    int encodersMade = 0;
};

// Empties the answer tracking's slots when the test ends.
struct TrackingSlotsScope {
    ~TrackingSlotsScope() { TrackAnswerSelectionKorviAPI::resetSlots(); }
};

// The demo host's bundle, which ships the quiz's sounds and the heart image.
inline QString demoHostBundleDir() {
    return tarsio::test::sourceRoot() + QStringLiteral("/examples/host/bundle");
}

struct DemoHostBundleScope {
    DemoHostBundleScope() { platform::Bundle::registerMain(demoHostBundleDir()); }
    ~DemoHostBundleScope() { platform::Bundle::resetMain(); }
};

}  // namespace tarsio::test

#include <tarsio/foundation/animator.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>

#include <QCoreApplication>

namespace tarsio::test {

// A phone window shown offscreen, on a manual clock, for the quiz's views.
class QuizScreen {
public:
    QuizScreen() : window(std::make_unique<platform::Window>()) {
        window->setBackgroundColor(Qt::white);
        window->show();
        settle();
    }
    // Runs next-pass work (loading, layout, showing) without moving time.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            clock.flush();
            QCoreApplication::processEvents();
        }
    }
    template <class T>
    T* place(T* view, const QRectF& frame) {
        view->setFrame(frame);
        window->addSubview(view);
        settle();
        return view;
    }

    platform::ManualClock clock;
    std::unique_ptr<platform::Window> window;
};

// Turns the library's animation switch off for the scope.
struct AnimationsOffScope {
    AnimationsOffScope() { Animator::shared().setEnableAnimations(false); }
    ~AnimationsOffScope() { Animator::shared().setEnableAnimations(true); }
};

}  // namespace tarsio::test
