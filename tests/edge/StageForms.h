// The stages over whole planes in their two forms: the plain reference stages
// and the fast ones run one at a time. A test of what a stage does runs on
// both, holding the oracle to the expectations as well as the pass.
#pragma once

#include "Reference.h"
#include "Standalone.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

struct TStageForm {
    const char* Name;
    decltype(&Edge::Reference::ComputeLuminance) ComputeLuminance;
    decltype(&Edge::Reference::SmoothLuminance) SmoothLuminance;
    decltype(&Edge::Reference::ComputeGradients) ComputeGradients;
    decltype(&Edge::Reference::TraceStrongPixels) TraceStrongPixels;
    decltype(&Edge::Reference::CleanUpEdges) CleanUpEdges;
    decltype(&Edge::Reference::SuppressParallelEdges) SuppressParallelEdges;
    decltype(&Edge::Reference::WriteBackEdges) WriteBackEdges;
    friend void PrintTo(const TStageForm& form, std::ostream* os) { *os << form.Name; }
};

inline const std::vector<TStageForm>& StageForms() {
    namespace Plain = Edge::Reference;
    namespace Fast = Edge::Standalone;
    static const std::vector<TStageForm> forms{
        {"Plain", Plain::ComputeLuminance, Plain::SmoothLuminance, Plain::ComputeGradients,
         Plain::TraceStrongPixels, Plain::CleanUpEdges, Plain::SuppressParallelEdges,
         Plain::WriteBackEdges},
        {"Fast", Fast::ComputeLuminance, Fast::SmoothLuminance, Fast::ComputeGradients,
         Fast::TraceStrongPixels, Fast::CleanUpEdges, Fast::SuppressParallelEdges,
         Fast::WriteBackEdges}};
    return forms;
}

// A test run once with each form.
class EachForm : public testing::TestWithParam<TStageForm> {
protected:
    const TStageForm& Form() const { return GetParam(); }
};

#define INSTANTIATE_FOR_EACH_FORM(Suite)                                                           \
    INSTANTIATE_TEST_SUITE_P(Forms, Suite, testing::ValuesIn(StageForms()),                        \
                             [](const testing::TestParamInfo<TStageForm>& info) {                  \
                                 return std::string(info.param.Name);                              \
                             })

// A table of cases, each run with each form.
template <typename TCase>
class EachCaseAndForm : public testing::TestWithParam<std::tuple<TCase, TStageForm>> {
public:
    using CaseType = TCase;

protected:
    const TCase& Case() const { return std::get<0>(this->GetParam()); }
    const TStageForm& Form() const { return std::get<1>(this->GetParam()); }
};

// A case is named by its Name when it has one, by its place otherwise.
template <typename TCase>
std::string CaseAndFormName(const testing::TestParamInfo<std::tuple<TCase, TStageForm>>& info) {
    const TCase& c = std::get<0>(info.param);
    std::string name;
    if constexpr (requires { c.Name; })
        name = c.Name;
    else
        name = std::to_string(info.index / StageForms().size());
    return name + "_" + std::get<1>(info.param).Name;
}

#define INSTANTIATE_FOR_EACH_CASE_AND_FORM(Prefix, Suite, cases)                                   \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Prefix, Suite,                                                                             \
        testing::Combine(testing::ValuesIn(cases), testing::ValuesIn(StageForms())),               \
        CaseAndFormName<Suite::CaseType>)
