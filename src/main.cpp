#include <QApplication>

#include "ui/frmBirds_Main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quelpy-bird-game"));
  frmBirds_Main window;
  if (!window.Form_Load()) return 1;
  window.show();
  return app.exec();
}
