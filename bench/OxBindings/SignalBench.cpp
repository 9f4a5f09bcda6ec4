// Emission and property-update costs of OxBindings next to Qt's direct connections and bindable
// properties, in one binary.
#include <bindings/Binding.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <QObject>
#include <QProperty>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

class QtEmitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void valueChanged(int value);
};

namespace {

void OxSignalEmit(benchmark::State& state)
{
    OxBindings::Signal<int> signal;
    long long sum = 0;
    // Every slot adds to the same sum, so with Arg(8) one emit of value 3 raises it by 24.
    for (int i = 0; i < state.range(0); ++i)
        signal.connect([&sum](int value) { sum += value; });
    int value = 0;
    for (auto _ : state) {
        signal.emit(++value);
        benchmark::DoNotOptimize(sum);
    }
    // Items are slot calls, not emits: 1000 iterations with 8 slots report 8000, which makes the
    // rates of Arg(1) and Arg(8) comparable per slot.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(OxSignalEmit)->Arg(1)->Arg(8);

void QtSignalEmit(benchmark::State& state)
{
    QtEmitter emitter;
    QObject receiver;
    long long sum = 0;
    // The direct connection runs each lambda inside the emit, so sum is already up to date when
    // DoNotOptimize reads it.
    for (int i = 0; i < state.range(0); ++i)
        QObject::connect(
            &emitter, &QtEmitter::valueChanged, &receiver, [&sum](int value) { sum += value; },
            Qt::DirectConnection);
    int value = 0;
    for (auto _ : state) {
        Q_EMIT emitter.valueChanged(++value);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QtSignalEmit)->Arg(1)->Arg(8);

void OxPropertySetWithBoundDependent(benchmark::State& state)
{
    OxBindings::Property<int> input(0);
    OxBindings::Property<int> dependent(OxBindings::makeBinding(input));
    int value = 0;
    for (auto _ : state) {
        input.set(++value);
        benchmark::DoNotOptimize(dependent.get());
    }
}
BENCHMARK(OxPropertySetWithBoundDependent);

// Qt's bindings evaluate lazily; reading the dependent makes it do the same work.
void QtPropertySetWithBoundDependent(benchmark::State& state)
{
    QProperty<int> input(0);
    QProperty<int> dependent;
    // Reading input inside the lambda registers the dependency. The lambda holds a reference, so
    // input is declared first and outlives dependent.
    dependent.setBinding([&input] { return input.value(); });
    int value = 0;
    for (auto _ : state) {
        // The value must change on each pass, since QProperty ignores a set to an equal value and
        // the binding would not be marked dirty.
        input.setValue(++value);
        benchmark::DoNotOptimize(dependent.value());
    }
}
BENCHMARK(QtPropertySetWithBoundDependent);

} // namespace

#include "SignalBench.moc"
