-- replace_sibling_discount_rules(p_school_id uuid, p_rules jsonb)
--
-- The school's sibling discount ladder becomes exactly p_rules
-- ([{"sibling_rank": 1, "discount_pct": 0}, …]) in one transaction: a
-- failure leaves the old ladder whole, never a removed rank beside new ones.
--
-- Optional: without it the app replaces the ladder through the table rank by
-- rank (kept ranks updated, new ones inserted, then the ranks no longer
-- wanted deleted), which a failure can leave part way.
--
-- It runs with the caller's rights (SECURITY INVOKER): the table's own row
-- policies decide who may change a school's ladder. A caller who may see
-- rules it may not remove, or may not insert the new ones, gets 42501 and
-- nothing changes. Errors: 22023 for a malformed ladder, 23505 for a rank
-- given twice.
--
-- Needs: sibling_discount_rules (id, school_id, sibling_rank, discount_pct).

CREATE OR REPLACE FUNCTION public.replace_sibling_discount_rules(p_school_id uuid, p_rules jsonb)
RETURNS void
LANGUAGE plpgsql
SECURITY INVOKER
SET search_path = public
AS $$
DECLARE
  v_seen integer;
  v_removed integer;
BEGIN
  IF p_rules IS NULL OR jsonb_typeof(p_rules) <> 'array' THEN
    RAISE EXCEPTION 'p_rules must be an array of rules' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_rules) r
             WHERE jsonb_typeof(r) <> 'object'
                OR jsonb_typeof(r -> 'sibling_rank') IS DISTINCT FROM 'number'
                OR jsonb_typeof(r -> 'discount_pct') IS DISTINCT FROM 'number') THEN
    RAISE EXCEPTION 'each rule needs a whole sibling_rank and a numeric discount_pct' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_rules) r
             WHERE (r ->> 'sibling_rank')::numeric <> trunc((r ->> 'sibling_rank')::numeric)
                OR (r ->> 'sibling_rank')::numeric < 1
                OR (r ->> 'discount_pct')::numeric NOT BETWEEN 0 AND 100) THEN
    RAISE EXCEPTION 'a rule''s sibling_rank starts at 1 and its discount_pct lies from 0 to 100'
      USING ERRCODE = '22023';
  END IF;
  IF (SELECT count(*) <> count(DISTINCT (r ->> 'sibling_rank')::numeric) FROM jsonb_array_elements(p_rules) r) THEN
    RAISE EXCEPTION 'duplicate key value violates unique constraint "sibling_discount_rules_school_id_sibling_rank_key"'
      USING ERRCODE = '23505';
  END IF;

  -- The rules the caller sees must all go: one left behind is one the
  -- policies keep from the caller.
  SELECT count(*) INTO v_seen FROM sibling_discount_rules WHERE school_id = p_school_id;
  DELETE FROM sibling_discount_rules WHERE school_id = p_school_id;
  GET DIAGNOSTICS v_removed = ROW_COUNT;
  IF v_removed < v_seen THEN
    RAISE EXCEPTION 'permission denied to replace the sibling discounts of this school' USING ERRCODE = '42501';
  END IF;
  INSERT INTO sibling_discount_rules (school_id, sibling_rank, discount_pct)
    SELECT p_school_id, (r ->> 'sibling_rank')::integer, (r ->> 'discount_pct')::numeric
    FROM jsonb_array_elements(p_rules) r;
END
$$;

REVOKE ALL ON FUNCTION public.replace_sibling_discount_rules(uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.replace_sibling_discount_rules(uuid, jsonb) TO authenticated;
