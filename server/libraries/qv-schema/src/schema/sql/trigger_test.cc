/*
 * Checks the SQL each trigger definition renders, using small hand-built definitions. Most tests
 * call derived() and compare the create list, in order, and the drop list with expected text. The
 * rest pin where render_function puts its extra condition and the names made from a table's name.
 */
#include "schema/sql/trigger.h"

#include <gtest/gtest.h>

namespace schema::sql::trigger {
namespace {

using Texts = std::vector<std::string>;

// Aggregate order is name, table, key, valid_from, valid_to, tiebreak, and the strings convert to
// Idens. derived() appends _fn to the name for the function, giving functions__scd2_close_fn.
const Scd2TriggerDef kClose{"functions__scd2_close", "functions", "function_id", "valid_from", "valid_to", "id"};

TEST(Scd2TriggerDef, Derived) {
  const source::Derived derived = kClose.derived();
  // With no extra condition the SELECT takes every later version as a candidate for the next one.
  // The lock's text is the table name and a colon joined to the new row's key as text.
  EXPECT_EQ(derived.create, (Texts{
                                R"sql(CREATE OR REPLACE FUNCTION functions__scd2_close_fn() RETURNS TRIGGER AS $$
BEGIN
  PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtextextended('functions:'::text OPERATOR(pg_catalog.||) NEW.function_id::text, 0::bigint));
  SELECT COALESCE(MIN(valid_from), 'infinity') INTO NEW.valid_to
  FROM functions
  WHERE function_id = NEW.function_id
    AND (valid_from, id) > (NEW.valid_from, NEW.id);
  UPDATE functions SET valid_to = NEW.valid_from
  WHERE function_id = NEW.function_id
    AND (valid_from, id) < (NEW.valid_from, NEW.id)
    AND valid_to > NEW.valid_from;
  RETURN NEW;
END;
$$ LANGUAGE plpgsql SET search_path FROM CURRENT)sql",
                                "CREATE TRIGGER functions__scd2_close BEFORE INSERT ON functions\n"
                                "FOR EACH ROW EXECUTE FUNCTION functions__scd2_close_fn()",
                            }));
  // The trigger goes before its function.
  EXPECT_EQ(derived.drop, (Texts{"DROP TRIGGER IF EXISTS functions__scd2_close ON functions",
                                 "DROP FUNCTION IF EXISTS functions__scd2_close_fn()"}));
}

TEST(Scd2TriggerDef, RenderFunctionPlacesTheExtraConditionBeforeTheSemicolon) {
  EXPECT_NE(kClose.render_function("").find("(NEW.valid_from, NEW.id);\n  UPDATE"), std::string::npos);
  // The condition is pasted verbatim between the tuple and the semicolon, so the caller supplies
  // its own leading whitespace and AND; an empty string leaves the text unchanged.
  EXPECT_NE(kClose.render_function(" AND x").find("(NEW.valid_from, NEW.id) AND x;\n  UPDATE"), std::string::npos);
}

TEST(Scd2PendingTriggerDef, Derived) {
  const Scd2PendingTriggerDef pending{{"workers__scd2_close", "workers", "worker_id", "valid_from", "valid_to", "id"}};
  // The settle name is built from close.table, not from close.name, so it is workers__scd2_settle
  // whatever the close trigger is called.
  EXPECT_EQ(pending.settle_name(), "workers__scd2_settle");
  const source::Derived derived = pending.derived();
  // The pending form adds valid_to > valid_from only to the SELECT, so a pending row is never
  // taken as the next version; the UPDATE is the same as in the plain form. Both triggers run the
  // one close function. The settle trigger fires only when a pending row's valid_from moves
  // forward, e.g. from 5 to 9, not back to 3.
  EXPECT_EQ(derived.create, (Texts{
                                R"sql(CREATE OR REPLACE FUNCTION workers__scd2_close_fn() RETURNS TRIGGER AS $$
BEGIN
  PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtextextended('workers:'::text OPERATOR(pg_catalog.||) NEW.worker_id::text, 0::bigint));
  SELECT COALESCE(MIN(valid_from), 'infinity') INTO NEW.valid_to
  FROM workers
  WHERE worker_id = NEW.worker_id
    AND (valid_from, id) > (NEW.valid_from, NEW.id)
    AND valid_to > valid_from;
  UPDATE workers SET valid_to = NEW.valid_from
  WHERE worker_id = NEW.worker_id
    AND (valid_from, id) < (NEW.valid_from, NEW.id)
    AND valid_to > NEW.valid_from;
  RETURN NEW;
END;
$$ LANGUAGE plpgsql SET search_path FROM CURRENT)sql",
                                "CREATE TRIGGER workers__scd2_close BEFORE INSERT ON workers\n"
                                "FOR EACH ROW WHEN (NEW.valid_to IS DISTINCT FROM NEW.valid_from) "
                                "EXECUTE FUNCTION workers__scd2_close_fn()",
                                "CREATE TRIGGER workers__scd2_settle BEFORE UPDATE OF valid_from ON workers\n"
                                "FOR EACH ROW WHEN (OLD.valid_to = OLD.valid_from AND NEW.valid_from > OLD.valid_from) "
                                "EXECUTE FUNCTION workers__scd2_close_fn()",
                            }));
  EXPECT_EQ(derived.drop, (Texts{"DROP TRIGGER IF EXISTS workers__scd2_close ON workers",
                                 "DROP TRIGGER IF EXISTS workers__scd2_settle ON workers",
                                 "DROP FUNCTION IF EXISTS workers__scd2_close_fn()"}));
}

TEST(ImmutableColumnsTriggerDef, Derived) {
  // Field order is name, columns, table. The one function raises whenever it runs, and both
  // triggers use it.
  const ImmutableColumnsTriggerDef immutable{"tables__immutable", {"a", "b"}, "tables"};
  const source::Derived derived = immutable.derived();
  // The update trigger lists the columns joined by a comma, so only updates naming a or b in SET
  // are refused. Every delete is refused.
  EXPECT_EQ(derived.create, (Texts{
                                "CREATE OR REPLACE FUNCTION tables__immutable_fn() RETURNS TRIGGER AS $$\n"
                                "BEGIN\n"
                                "  RAISE EXCEPTION 'tables is insert-only';\n"
                                "END;\n"
                                "$$ LANGUAGE plpgsql SET search_path FROM CURRENT",
                                "CREATE TRIGGER tables__immutable_no_update BEFORE UPDATE OF a, b ON tables\n"
                                "FOR EACH ROW EXECUTE FUNCTION tables__immutable_fn()",
                                "CREATE TRIGGER tables__immutable_no_delete BEFORE DELETE ON tables\n"
                                "FOR EACH ROW EXECUTE FUNCTION tables__immutable_fn()",
                            }));
  EXPECT_EQ(derived.drop, (Texts{"DROP TRIGGER IF EXISTS tables__immutable_no_update ON tables",
                                 "DROP TRIGGER IF EXISTS tables__immutable_no_delete ON tables",
                                 "DROP FUNCTION IF EXISTS tables__immutable_fn()"}));
}

// Shared by both transition tests, since the trigger statement is the same whether the allowed
// list is plain or keyed.
constexpr std::string_view kTransitionsTrigger =
    "CREATE TRIGGER runs__transitions BEFORE UPDATE OF status ON runs\n"
    "FOR EACH ROW EXECUTE FUNCTION runs__transitions_fn()";

TEST(TransitionsTriggerDef, PlainListComparesOldAndNew) {
  // A plain list holds from-to pairs compared with (OLD.status, NEW.status). The IS DISTINCT FROM
  // guard lets an update that keeps the status pass even when that pair is not listed, e.g. 'P' to
  // 'P'.
  const TransitionsTriggerDef transitions{"runs__transitions", "runs", "status",
                                          std::vector<Transition>{{"P", "R"}, {"R", "D"}}};
  const source::Derived derived = transitions.derived();
  EXPECT_EQ(derived.create,
            (Texts{"CREATE OR REPLACE FUNCTION runs__transitions_fn() RETURNS TRIGGER AS $$\n"
                   "BEGIN\n"
                   "  IF NEW.status IS DISTINCT FROM OLD.status AND (OLD.status, NEW.status) NOT IN "
                   "(VALUES ('P', 'R'), ('R', 'D')) THEN\n"
                   "    RAISE EXCEPTION 'runs.status cannot move from % to %', OLD.status, NEW.status;\n"
                   "  END IF;\n"
                   "  RETURN NEW;\n"
                   "END;\n"
                   "$$ LANGUAGE plpgsql SET search_path FROM CURRENT",
                   std::string(kTransitionsTrigger)}));
  EXPECT_EQ(derived.drop, (Texts{"DROP TRIGGER IF EXISTS runs__transitions ON runs",
                                 "DROP FUNCTION IF EXISTS runs__transitions_fn()"}));
}

TEST(TransitionsTriggerDef, KeyedListComparesTheOldKeyToo) {
  // by_key order is kept, and each key is repeated once per transition: two keys give three
  // triples, in the order a, a, b. Because the key is read from OLD, changing kind in the same
  // update does not switch to another key's list.
  const TransitionsTriggerDef transitions{
      "runs__transitions", "runs", "status",
      KeyedTransitions{"kind", {{"a", {{"P", "R"}, {"R", "D"}}}, {"b", {{"P", "D"}}}}}};
  const source::Derived derived = transitions.derived();
  EXPECT_EQ(derived.create,
            (Texts{"CREATE OR REPLACE FUNCTION runs__transitions_fn() RETURNS TRIGGER AS $$\n"
                   "BEGIN\n"
                   "  IF NEW.status IS DISTINCT FROM OLD.status AND (OLD.kind, OLD.status, NEW.status) NOT IN "
                   "(VALUES ('a', 'P', 'R'), ('a', 'R', 'D'), ('b', 'P', 'D')) THEN\n"
                   "    RAISE EXCEPTION 'runs.status cannot move from % to %', OLD.status, NEW.status;\n"
                   "  END IF;\n"
                   "  RETURN NEW;\n"
                   "END;\n"
                   "$$ LANGUAGE plpgsql SET search_path FROM CURRENT",
                   std::string(kTransitionsTrigger)}));
}

// Each helper appends a fixed suffix. close_trigger_name gives the same name that kClose uses
// above.
TEST(TriggerNames, MadeFromTheTableName) {
  EXPECT_EQ(close_trigger_name("functions"), "functions__scd2_close");
  EXPECT_EQ(immutable_trigger_name("tables"), "tables__immutable");
  EXPECT_EQ(transitions_trigger_name("workers"), "workers__transitions");
}

}  // namespace
}  // namespace schema::sql::trigger
