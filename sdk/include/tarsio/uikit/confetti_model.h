#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <random>

namespace tarsio {

// One kind of particle: every particle born from it shares these values (a value plus or minus
// its range, drawn at birth; the emission range is the whole width of the cone). Rates per second,
// angles in radians, speeds in points per second. `contents` is drawn at its own logical size
// (pixels over its device pixel ratio), times the particle's scale.
struct ConfettiCell {
    float birthRate = 0;
    float lifetime = 0;
    float lifetimeRange = 0;
    QColor color;
    double velocity = 0;
    double velocityRange = 0;
    double emissionLongitude = 0;
    double emissionRange = 0;
    double spin = 0;
    double spinRange = 0;
    double scale = 1;
    double scaleRange = 0;
    double scaleSpeed = 0;
    QImage contents;  // drawn tinted in `color`
    bool operator==(const ConfettiCell&) const = default;
};

// The cell of one confetti colour at an intensity: every value is a fixed constant times the
// intensity, computed in single precision.
ConfettiCell confettiCell(const QColor& color, float intensity, const QImage& contents);

struct ConfettiParticle {
    int cell = 0;
    QPointF position;
    QPointF velocity;
    double rotation = 0;
    double spin = 0;
    double scale = 1;
    double scaleSpeed = 0;
    double age = 0;
    double lifetime = 0;
};

// A line emitter: particles leave a horizontal line of `size.width()` centred on `position`, in
// directions measured from straight up, turning clockwise on screen (pi is straight down).
// `birthRate` multiplies every cell's rate (1 while emitting, 0 once stopped); particles in flight
// live out their lifetime. Time moves only through advance(), so it runs on any clock.
class ConfettiEmitter {
public:
    ConfettiEmitter();

    QPointF position;
    QSizeF size;
    QList<ConfettiCell> cells;
    float birthRate = 1.0f;

    void advance(double seconds);
    const QList<ConfettiParticle>& particles() const { return particles_; }
    // Births so far, per cell.
    const QList<long long>& born() const { return born_; }
    bool isIdle() const { return birthRate <= 0 && particles_.isEmpty(); }

private:
    void spawn(int cellIndex);
    double uniform(double range);

    QList<ConfettiParticle> particles_;
    QList<double> emitted_;  // cell-rate seconds emitted so far, per cell
    QList<long long> born_;
    std::minstd_rand random_;
};

}  // namespace tarsio
