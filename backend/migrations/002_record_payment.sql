-- record_payment(p_id uuid, p_fee_assignment_id uuid, p_amount numeric,
--                p_method text, p_reference text, p_notes text, p_paid_at timestamptz)
--
-- One payment against an invoice line and the status it gives the line, in
-- one transaction: a payment is never stored while its line keeps the old
-- status. The line is `paid` once its payments reach its stored final
-- amount, else `partial`.
--
-- p_id is the client's id for the payment: sent again (a resend after a lost
-- answer, the app started again), the same payment (line, amount to the
-- cent, method and reference) is not stored twice: the stored one is
-- answered with the line's status brought up to date ("stored_before"). A
-- payment under that id with other values changes nothing ("differs"). A
-- cancelled line takes no payment ("cancelled").
--
-- Answers {"outcome": "recorded" | "stored_before" | "differs" | "cancelled",
-- "status": the line's status, "payment": the stored payment or null}.
--
-- Optional: without it the app inserts the payment into `payments` under
-- its id, then writes the line's status from the sum of its payments; an
-- attempt cut short between the two is finished by the next attempt or when
-- the line is next opened.
--
-- It runs with the caller's rights (SECURITY INVOKER): the tables' own row
-- policies decide who may record payments. The recorder is the caller, from
-- the request's claims. Errors: P0002 for a line the caller cannot see,
-- 42501 for one the caller may not change, 22023 / 22P02 for bad arguments.
--
-- Needs: fee_assignments (id, final_amount, status) and payments (id,
-- fee_assignment_id, amount, method, reference, notes, paid_at, recorded_by).

CREATE OR REPLACE FUNCTION public.record_payment(p_id uuid, p_fee_assignment_id uuid, p_amount numeric,
                                                 p_method text, p_reference text DEFAULT NULL,
                                                 p_notes text DEFAULT NULL, p_paid_at timestamptz DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
SECURITY INVOKER
SET search_path = public
AS $$
DECLARE
  v_caller uuid := nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid;
  v_line record;
  v_amount numeric;
  v_payment payments%ROWTYPE;
  v_outcome text := 'recorded';
  v_status text;
BEGIN
  IF p_id IS NULL OR p_fee_assignment_id IS NULL THEN
    RAISE EXCEPTION 'invalid input syntax for type uuid' USING ERRCODE = '22P02';
  END IF;
  v_amount := round(p_amount, 2);
  IF v_amount IS NULL OR v_amount <= 0 THEN
    RAISE EXCEPTION 'p_amount must be above 0' USING ERRCODE = '22023';
  END IF;
  IF p_method IS NULL OR p_method NOT IN ('cash', 'eft', 'payfast', 'other') THEN
    RAISE EXCEPTION 'p_method must be cash, eft, payfast or other' USING ERRCODE = '22023';
  END IF;

  -- The line, locked: two payments of one line take turns.
  SELECT a.id, a.final_amount, a.status INTO v_line
    FROM fee_assignments a WHERE a.id = p_fee_assignment_id FOR UPDATE;
  IF NOT FOUND THEN
    IF EXISTS (SELECT 1 FROM fee_assignments a WHERE a.id = p_fee_assignment_id) THEN
      RAISE EXCEPTION 'permission denied to record a payment for this invoice line' USING ERRCODE = '42501';
    END IF;
    RAISE EXCEPTION 'invoice line not found' USING ERRCODE = 'P0002';
  END IF;

  -- A payment the caller may not read is as good as none: its insert then
  -- meets the key like any other.
  SELECT * INTO v_payment FROM payments WHERE id = p_id;
  IF FOUND THEN
    IF v_payment.fee_assignment_id <> p_fee_assignment_id OR round(v_payment.amount, 2) <> v_amount
       OR v_payment.method <> p_method OR v_payment.reference IS DISTINCT FROM p_reference THEN
      RETURN jsonb_build_object('outcome', 'differs', 'payment', to_jsonb(v_payment),
                                'status', (SELECT a.status FROM fee_assignments a WHERE a.id = v_payment.fee_assignment_id));
    END IF;
    v_outcome := 'stored_before';
    IF v_line.status = 'cancelled' THEN
      RETURN jsonb_build_object('outcome', v_outcome, 'payment', to_jsonb(v_payment), 'status', v_line.status);
    END IF;
  ELSE
    IF v_line.status = 'cancelled' THEN
      RETURN jsonb_build_object('outcome', 'cancelled', 'payment', NULL, 'status', v_line.status);
    END IF;
    INSERT INTO payments (id, fee_assignment_id, amount, method, reference, notes, paid_at, recorded_by)
    VALUES (p_id, p_fee_assignment_id, v_amount, p_method, p_reference, p_notes, coalesce(p_paid_at, now()), v_caller)
    RETURNING * INTO v_payment;
  END IF;

  -- The status follows every payment of the line, this one counted once.
  v_status := CASE WHEN (SELECT coalesce(sum(round(p.amount, 2)), 0) FROM payments p
                         WHERE p.fee_assignment_id = p_fee_assignment_id) >= round(v_line.final_amount, 2)
                   THEN 'paid' ELSE 'partial' END;
  IF v_status IS DISTINCT FROM v_line.status THEN
    UPDATE fee_assignments SET status = v_status WHERE id = p_fee_assignment_id;
  END IF;
  RETURN jsonb_build_object('outcome', v_outcome, 'payment', to_jsonb(v_payment), 'status', v_status);
END
$$;

REVOKE ALL ON FUNCTION public.record_payment(uuid, uuid, numeric, text, text, text, timestamptz) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.record_payment(uuid, uuid, numeric, text, text, text, timestamptz) TO authenticated;
