#pragma once
// The window that tells the player the birds have won; its Close button offers the score to the
// high-score table and shows the table.

#include <QDialog>

class QLabel;
class QPushButton;

class frmGameOver : public QDialog {
  Q_OBJECT
 public:
  explicit frmGameOver(QWidget* parent = nullptr);

  QLabel* Bird1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* cmdClose = nullptr;

 public slots:
  void cmdClose_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
