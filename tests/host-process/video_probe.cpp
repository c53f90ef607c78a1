// Plays a video file the way a host application does: a QApplication and the core library's
// VideoController, with nothing set up for Qt Multimedia beforehand. core_tests runs it in a
// process of its own, since the media backend is chosen once per process.
//
// Prints "backend NAME" and "frames N", and exits 0 once frames have arrived; prints
// "error MESSAGE" and exits 1 when the video reports an error; exits 2 when neither happens in
// time.
#include <tarsio/core/video_controller.h>
#include <tarsio/platform/media_backend.h>

#include <QApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: host_video_probe FILE\n";
        return 64;
    }
    QTextStream out(stdout);
    tarsio::core::VideoController video;
    // What is checked is the backend the process ends up with, not how fast it starts: on a loaded
    // machine a fresh process may take longer than a viewer would wait for a stream's first frame.
    tarsio::core::VideoRetryPolicy patient = video.retryPolicy();
    patient.startTimeout = 100.0;
    video.setRetryPolicy(patient);
    video.onError = [&] {
        out << "backend " << tarsio::platform::mediaBackend() << "\nerror " << video.lastError()
            << Qt::endl;
        QCoreApplication::exit(1);
    };
    QObject::connect(&video, &tarsio::core::VideoController::frameArrived, &app, [&] {
        if (video.frameCount() < 5) return;
        out << "backend " << tarsio::platform::mediaBackend() << "\nframes " << video.frameCount()
            << Qt::endl;
        video.stop();
        QCoreApplication::exit(0);
    });
    video.play(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    QTimer::singleShot(110000, &app, [] { QCoreApplication::exit(2); });
    return app.exec();
}
