-- create_message_thread(p_client_id uuid, p_school_id uuid, p_subject text,
--                       p_child_id uuid, p_body text, p_message_id uuid)
--
-- Starts a conversation in one transaction: the `message_threads` row, the
-- caller as participant, each guardian of the child (none for a thread about
-- no child) as participant once, and the first message (under p_message_id,
-- or a new id) from the caller. Either all of it is stored or none of it.
--
-- p_client_id is the caller's own id for the conversation: called again with
-- it by the same caller (a resend after a lost answer, after a restart),
-- nothing more is stored and the conversation made first is answered. Whose
-- it is tells the conversation's first message: a client id of the school
-- whose conversation someone else started is refused as the key refuses a
-- second row (23505), and nothing is stored. Answers the thread row with
-- "created": whether this call made it.
--
-- Optional: without it the app writes the thread (under the client's id),
-- its participants and its first message in a request each, and a resend
-- finishes what an earlier attempt left.
--
-- It runs with the caller's rights (SECURITY INVOKER): the tables' own row
-- policies decide who may start a conversation in a school and with whom
-- (42501). The caller is taken from the request's claims. Errors: 22023 for
-- an empty message, 22P02 for a missing id, 42501 without a caller.
--
-- Adds to message_threads the column client_id, with one key over the
-- school and it.
--
-- Needs: message_threads (id, school_id, child_id, subject, created_at),
-- message_thread_participants (thread_id, user_id), messages (id, thread_id,
-- sender_id, body, created_at) and child_guardian_links (child_id, user_id).

ALTER TABLE public.message_threads ADD COLUMN IF NOT EXISTS client_id uuid;
CREATE UNIQUE INDEX IF NOT EXISTS message_threads_school_id_client_id_key
    ON public.message_threads (school_id, client_id);

CREATE OR REPLACE FUNCTION public.create_message_thread(p_client_id uuid, p_school_id uuid, p_subject text,
                                                        p_child_id uuid, p_body text, p_message_id uuid DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
SECURITY INVOKER
SET search_path = public
AS $$
DECLARE
  v_caller uuid := nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid;
  v_thread message_threads%ROWTYPE;
BEGIN
  IF p_client_id IS NULL OR p_school_id IS NULL THEN
    RAISE EXCEPTION 'invalid input syntax for type uuid' USING ERRCODE = '22P02';
  END IF;
  IF p_body IS NULL OR btrim(p_body) = '' THEN
    RAISE EXCEPTION 'a conversation starts with a message' USING ERRCODE = '22023';
  END IF;
  IF v_caller IS NULL THEN
    RAISE EXCEPTION 'a conversation is started by a signed-in user' USING ERRCODE = '42501';
  END IF;

  -- Made by an earlier call: answered as it is to the caller who made it;
  -- anyone else is told the id is taken.
  SELECT * INTO v_thread FROM message_threads WHERE school_id = p_school_id AND client_id = p_client_id;
  IF FOUND THEN
    IF (SELECT m.sender_id FROM messages m WHERE m.thread_id = v_thread.id
        ORDER BY m.created_at, m.id LIMIT 1) IS DISTINCT FROM v_caller THEN
      RAISE EXCEPTION 'duplicate key value violates unique constraint "message_threads_school_id_client_id_key"'
        USING ERRCODE = '23505';
    END IF;
    RETURN to_jsonb(v_thread) || jsonb_build_object('created', false);
  END IF;

  INSERT INTO message_threads (school_id, child_id, subject, client_id)
  VALUES (p_school_id, p_child_id, p_subject, p_client_id)
  RETURNING * INTO v_thread;

  INSERT INTO message_thread_participants (thread_id, user_id)
  SELECT v_thread.id, people.user_id
  FROM (SELECT v_caller AS user_id, 0 AS place
        UNION ALL
        SELECT g.user_id, 1 FROM child_guardian_links g
        WHERE p_child_id IS NOT NULL AND g.child_id = p_child_id AND g.user_id IS NOT NULL
          AND g.user_id <> v_caller) people
  GROUP BY people.user_id
  ORDER BY min(people.place);

  INSERT INTO messages (id, thread_id, sender_id, body)
  VALUES (coalesce(p_message_id, gen_random_uuid()), v_thread.id, v_caller, p_body);

  RETURN to_jsonb(v_thread) || jsonb_build_object('created', true);
END
$$;

REVOKE ALL ON FUNCTION public.create_message_thread(uuid, uuid, text, uuid, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.create_message_thread(uuid, uuid, text, uuid, text, uuid) TO authenticated;
