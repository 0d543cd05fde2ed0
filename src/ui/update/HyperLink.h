#pragma once

#include <string>
#include <utility>

#include <QLabel>

namespace corvina {

// A label that reads as a link: blue, underlined, 8 pt, hand cursor, its tooltip shown. A click
// turns it purple, opens the target through the desktop (when it has one) and raises clicked.
class THyperLink final : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kPointSize = 8;
  static constexpr QRgb kLinkColor = 0xff0000ff;     // blue
  static constexpr QRgb kVisitedColor = 0xff800080;  // purple

  explicit THyperLink(const QString& text, QWidget* parent = nullptr);

  const std::string& Target() const { return FTarget; }
  void SetTarget(std::string target) { FTarget = std::move(target); }
  bool Visited() const { return FVisited; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetColor(QRgb color);

  std::string FTarget;
  bool FVisited = false;
};

}  // namespace corvina
