// Qt 5: a QObject signal and QObject receivers, for the Qt benchmarks (moc reads this header).
#ifndef EVENT_BENCH_QT_PEER_H
#define EVENT_BENCH_QT_PEER_H

#include <QObject>

#include "bench.h"

namespace bench {

class cQtSender : public QObject {
  Q_OBJECT

 signals:
  int Value(int value);
};

class cQtReceiver : public QObject {
  Q_OBJECT

 public slots:
  int OnValue(int value) { return mi_Work.Add(value); }

 private:
  cWork mi_Work;
};

}  // namespace bench

#endif
