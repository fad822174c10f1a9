#pragma once
// The order of the rows shown ("&Näytä": "&Löytöjärjestys", "&Parhaat
// ensin"): a list already shown is put in the other order without a new run
// where it can be, best first by each row's score and back to the order
// found; a best-first run's rows are the best of all its anagrams, not the
// first ones found, so their order found takes a new run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/generation_run.h"

namespace kl {

class ResultFind;
class ResultListModel;
class ResultListView;

class ResultOrdering final {
public:
  /// `flush` shows every row held back; `startRun` asks for a new run.
  ResultOrdering(const GenerationRun& run, ResultListModel& model, ResultListView& view, ResultFind& find,
                 std::function<void()> flush, std::function<void()> startRun);

  /// The order chosen: the list shown is reordered at once when idle.
  void Choose(ResultOrder order);
  /// A run starts: its rows come without the scores' tool tips.
  void BeforeRun();
  /// A run has ended: its list is in the run's order, a best-first one with
  /// the scores as the rows' tool tips.
  void AfterRun();

private:
  void Reorder(ResultOrder order);

  const GenerationRun& run_;
  ResultListModel& model_;
  ResultListView& view_;
  ResultFind& find_;
  std::function<void()> flush_;
  std::function<void()> startRun_;
  ResultOrder listOrder_ = ResultOrder::Found;  // the order of the list shown
  std::vector<std::string> foundRows_;          // the list as found, while shown best first
};

}  // namespace kl
