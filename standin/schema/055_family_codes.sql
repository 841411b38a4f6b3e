-- A new family gets its codes from the backend when its row is inserted:
-- the family invite code (XXXX-XXXX, the code parents join with) and the
-- debtor code (the family's account number in the school's books: the next
-- number after the school's highest numeric one, from 1001). Codes given
-- with the row are kept.

CREATE TRIGGER families_codes AFTER INSERT ON families
    WHEN NEW.invite_code IS NULL OR NEW.debtor_code IS NULL
BEGIN
    UPDATE families SET
        invite_code = coalesce(invite_code, gen_invite_code()),
        debtor_code = coalesce(debtor_code,
            (SELECT CAST(coalesce(max(CAST(f.debtor_code AS INTEGER)), 1000) + 1 AS TEXT) FROM families f
             WHERE f.school_id = NEW.school_id AND f.debtor_code <> '' AND f.debtor_code NOT GLOB '*[^0-9]*'))
    WHERE rowid = NEW.rowid;
END;
