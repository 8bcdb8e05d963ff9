// The least a Qt window can do to show a moving waveform: a 490 x 152 picture
// of green bars redrawn every 100 ms from a synthetic tone, with no audio,
// no other controls and no work beyond the picture. bench/monitoring_cpu.sh
// runs it beside the program as the floor of any Qt window that redraws at
// that rate on this machine.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kWidth = 490;
constexpr int kHeight = 152;

class BareWaveform : public QWidget {
public:
    BareWaveform() : picture_(kWidth, kHeight, QImage::Format_RGB32)
    {
        setFixedSize(kWidth, kHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, &BareWaveform::redraw);
        timer_.start();
    }

private:
    void redraw()
    {
        // A 440 Hz tone seen through a 11025 Hz window that moves on each tick,
        // so the bars change as a live tone's do.
        picture_.fill(Qt::black);
        const QRgb green = qRgb(0, 255, 0);
        const int centre = kHeight / 2;
        auto* const bits = reinterpret_cast<QRgb*>(picture_.bits());
        const qsizetype stride = picture_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        for (int x = 0; x < kWidth; ++x) {
            const double t = static_cast<double>(phase_ + x) / 11025.0;
            const int half = static_cast<int>(std::abs(std::sin(2 * std::numbers::pi * 440 * t)) * centre);
            for (int y = std::max(0, centre - half); y < std::min(kHeight, centre + half); ++y)
                bits[y * stride + x] = green;
        }
        phase_ += 1103;
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }

    QImage picture_;
    QTimer timer_;
    long phase_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWaveform window;
    window.setWindowTitle(QStringLiteral("bare waveform"));
    window.show();
    return app.exec();
}
