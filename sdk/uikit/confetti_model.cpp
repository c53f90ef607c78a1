#include "tarsio/uikit/confetti_model.h"

#include <algorithm>
#include <cmath>

namespace tarsio {

ConfettiCell confettiCell(const QColor& color, float intensity, const QImage& contents) {
    const float i = intensity;
    ConfettiCell cell;
    cell.birthRate = 6.0f * i;
    cell.lifetime = 14.0f * i;
    cell.lifetimeRange = 0;
    cell.color = color;
    cell.velocity = 350.0f * i;
    cell.velocityRange = 80.0f * i;
    cell.emissionLongitude = M_PI;
    cell.emissionRange = M_PI;
    cell.spin = 3.5f * i;
    cell.spinRange = 4.0f * i;
    cell.scaleRange = i;
    cell.scaleSpeed = -0.1f * i;
    cell.contents = contents;
    return cell;
}

// A fixed start value keeps every run of the effect (and every test) the same.
ConfettiEmitter::ConfettiEmitter() : random_(20240611u) {}

double ConfettiEmitter::uniform(double range) {
    if (range == 0) return 0;
    std::uniform_real_distribution<double> spread(-range, range);
    return spread(random_);
}

void ConfettiEmitter::spawn(int cellIndex) {
    const ConfettiCell& cell = cells[cellIndex];
    ConfettiParticle p;
    p.cell = cellIndex;
    std::uniform_real_distribution<double> along(-0.5, 0.5);
    p.position = QPointF(position.x() + along(random_) * size.width(), position.y());
    // As on the phone, the emission range is the whole width of the cone around the longitude,
    // half on either side. The longitude is measured from the line's outward normal, up out of
    // the top edge, turning clockwise on screen, so pi points straight down into the view: a
    // range of pi fans the particles out from one side through down to the other.
    const double direction = cell.emissionLongitude + uniform(cell.emissionRange / 2);
    const double speed = cell.velocity + uniform(cell.velocityRange);
    p.velocity = QPointF(std::sin(direction) * speed, -std::cos(direction) * speed);
    p.spin = cell.spin + uniform(cell.spinRange);
    p.scale = std::max(0.0, cell.scale + uniform(cell.scaleRange));
    p.scaleSpeed = cell.scaleSpeed;
    p.lifetime = cell.lifetime + uniform(cell.lifetimeRange);
    if (p.lifetime > 0) particles_.push_back(p);
}

void ConfettiEmitter::advance(double seconds) {
    if (!(seconds > 0)) return;
    // Move and age the particles in flight; those past their lifetime are gone.
    for (ConfettiParticle& p : particles_) {
        p.position += p.velocity * seconds;
        p.rotation += p.spin * seconds;
        p.scale = std::max(0.0, p.scale + p.scaleSpeed * seconds);
        p.age += seconds;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const ConfettiParticle& p) { return p.age >= p.lifetime; }),
                     particles_.end());

    emitted_.resize(cells.size(), 0.0);
    born_.resize(cells.size(), 0);
    if (birthRate <= 0) return;
    for (int c = 0; c < cells.size(); ++c) {
        const double rate = static_cast<double>(cells[c].birthRate) * birthRate;
        if (!(rate > 0)) continue;
        emitted_[c] += seconds;
        // Counted from the total time so that rounding over many frames loses no particle.
        const auto due = static_cast<long long>(std::floor(emitted_[c] * rate + 1e-9));
        while (born_[c] < due) {
            ++born_[c];
            spawn(c);
        }
    }
}

}  // namespace tarsio
